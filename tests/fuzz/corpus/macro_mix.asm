m1      MACRO   A1,B2,'C 3',D4,E5,F6,G7,H8
        LOCAL   l1,l2,l3,l4,l5,l6,l7,l8
l1      lda     #A1
l2      sta     B2,x ; C 3 D4 E5 F6 G7
        bne     l1
        LOCAL   z
z       jmp     z
        ENDM
m2      MACRO   P
! m1 P,P,"x, y",,4
!P m1
P
        ENDM
! m2 1
! m2 !
! m2 'MACRO'
! m1 12345678901234567890,'a very long quoted argument'
rec     MACRO
! rec
        ENDM
        if 0
! m2 3
        endif
