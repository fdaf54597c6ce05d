        nop
open    MACRO
        lda    #1
        rts
