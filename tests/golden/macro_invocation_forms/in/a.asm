nop2    MACRO
        nop
        nop
        ENDM
!nop2             no blank: the name is looked for at the next word
!x nop2           the first word is passed over whole
! nop2x           a leading part of the word is enough
! unknown 1,2
! NOP2            names are compared case for case
empty   MACRO
        ENDM
! empty
call    MACRO  P
P nop2
        ENDM
! call !
; a comment that holds MACRO
lower   macro
        endm
        rts
