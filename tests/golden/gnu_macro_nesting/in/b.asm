        www                   ; a body line of span, written here
        ENDM
! outer 7
! span
! wide 'XXXXXXXXXXXXXX'
! def
        zzz
