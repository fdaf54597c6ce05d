; prog.map is a directory: the map cannot be created, the files before it stay empty
        org  $0400
        fcb  1
