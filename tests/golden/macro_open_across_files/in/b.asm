        ldx    #V
        ENDM
! load 7
        rts
