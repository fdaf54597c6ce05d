; One macro run with different arguments missing, and back: a missing
; argument removes its name and the search goes on behind it, so "XXX"
; loses every other X.
twice   MACRO  X,Y
        LOCAL  L
L       dex           ; XXX Y
        bne    L
        ENDM
! twice 1,2
! twice ,2
! twice 1,2
! twice 1
! twice ,2
! twice 'a,b',"c d"
! twice ABCDEFGHIJKLMNOP,2
        rts
