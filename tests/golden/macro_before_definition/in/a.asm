! later
here    nop
later   MACRO
        nop
        ENDM
        jmp    here
