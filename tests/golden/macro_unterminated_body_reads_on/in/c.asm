; The body of "last" has no terminator line of its own, so a run of it reads
; on into the body recorded behind it: this one, once it is there.
more    MACRO
        lda    #1
        ENDM
