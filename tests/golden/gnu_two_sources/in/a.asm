; a.asm: the first source defines a macro and has a warning of its own
store   MACRO  VAL,DEST
        lda    #VAL
        stq    DEST          ; no such mnemonic: reported here, in a.asm
        sta    DEST
        ENDM
        org    $1000
        fcb    300
