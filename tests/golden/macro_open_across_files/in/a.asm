        nop
load    MACRO  V
        lda    #V
