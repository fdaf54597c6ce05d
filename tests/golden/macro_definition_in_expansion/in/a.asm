maker   MACRO  KW
inner   KW
        nop
        ENDM
! maker MACRO
