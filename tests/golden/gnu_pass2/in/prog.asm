; pass-2 errors and warnings, some of them from macro bodies
jump    MACRO  T
        jmp    T
        bne    *+130
        ENDM
patch   MACRO
        fdb    $3333
        ENDM
        org    $2000
        lda    #1/0
        jmp    nowhere
! jump elsewhere
        fdb    $1111,$2222
        org    $2002
! patch
        if     later
        opt    cre
        endif
later   equ    1
        fcb    later+255
