; two definitions, then both invoked
store   MACRO  VAL,DEST   two parameters
        LOCAL  again
again   lda    #VAL
        sta    DEST
        bne    again
        ENDM
twice   MACRO
        asl    a
        asl    a
        ENDM
! store 1,$0200
! twice
        rts
