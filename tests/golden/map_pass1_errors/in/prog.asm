; "opt" has no keyword for the map: an error, so no file at all
        opt  map
        fcb  1
