; errors that only pass 2 finds leave the map written
        org  $0300
        lda  #1/0
        bne  *+130
        jmp  nowhere
        org  $0300
        rts
