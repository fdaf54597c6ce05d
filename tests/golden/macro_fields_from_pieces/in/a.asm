; Body lines split from their layout, and lines whose fields the arguments
; move: a blank leading an argument, a ";" argument, a "." line, a local
; label with ":", a mnemonic from an argument, a line near the buffer's end.
f       MACRO   A,B,C,D,E
        LOCAL   LA,LB
        lda     #A
        sta     B
LA:     dex
LB      bne     LA
        C
.2345678901234567890    lda     #A
        ldx     #2 D
        fcc     /zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzE/
        ENDM
        org     $1000
! f 1,$20,nop,;,q
! f 2,' $21',' nop',,abcdefghijklmn
! f 3,"$22 ; c",nop,';,',q
        rts
