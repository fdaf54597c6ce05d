; the map lies beside the other outputs; its title names the image without the directory
        org  $E000
        fcb  1,2
