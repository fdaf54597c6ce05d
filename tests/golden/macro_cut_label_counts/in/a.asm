wide    MACRO  W
        LOCAL  A,B
        nop    ; W W W W W W W W W A
B       zzz
        ENDM
! wide 0123456789ABCD
