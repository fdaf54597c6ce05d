wide    MACRO  W
        nop    ; W W W W W W W W W
        ENDM
! wide 0123456789ABCD
