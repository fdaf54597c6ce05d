; a.asm: macros two levels deep, a long line, and a definition left open
inner   MACRO  V
        qqq    V
        lda    #V
        ENDM
outer   MACRO  W
        nop
! inner W
        ENDM
;aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa       bogus ;bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb       bogus3
        xyz                   ; after the long line: line 11 here
wide    MACRO  P
        nop    ; PPPPPPPP
        ENDM
def     MACRO
        rts
fresh   MACRO
        ENDM
span    MACRO
        nop
