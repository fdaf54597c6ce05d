; Checks examples/muldiv.asm on a simulated 6502: assembled in front of it
; (talpo muldiv_check.asm muldiv.asm -bin), so the binary image begins with
; sim65's header and the code lands at $0200. Every case runs one routine
; and compares the four result bytes with the expected ones; the run ends at
; $FFF9 with the number of cases that held in A.

case    equ  $F0        ; pointer to the current case
left    equ  $F2        ; cases still to run
passed  equ  $F3

        org  $0200-12
        fcc  "sim65"
        fcb  2,0,$FE
        fdb  $0200,start

start   ldx  #$FF
        txs
        lda  #0
        sta  passed
        lda  #mcases
        sta  case
        lda  #mcases/256
        sta  case+1
        lda  #8
        sta  left
mnext   ldy  #0         ; arg, arg2 from the case
        lda  (case),y
        sta  arg
        iny
        lda  (case),y
        sta  arg+1
        iny
        lda  (case),y
        sta  arg2
        iny
        lda  (case),y
        sta  arg2+1
        jsr  mul16
        jsr  check
        dec  left
        bne  mnext

        lda  #8
        sta  left
dnextc  ldy  #0         ; the dividend, then the divisor
        lda  (case),y
        sta  quot
        iny
        lda  (case),y
        sta  quot+1
        iny
        lda  (case),y
        sta  arg
        iny
        lda  (case),y
        sta  arg+1
        jsr  div16
        jsr  check
        dec  left
        bne  dnextc
        lda  passed
        jmp  $FFF9

; check -- counts the case when res holds its bytes 4 to 7; moves case on.
check   ldy  #4
        ldx  #0
cbyte   lda  res,x
        cmp  (case),y
        bne  cdone
        iny
        inx
        cpx  #4
        bne  cbyte
        inc  passed
cdone   clc
        lda  case
        adc  #8
        sta  case
        bcc  cret
        inc  case+1
cret    rts

; mul16 cases: arg, arg2, the product (low word, high word).
mcases  fdb  0,0,0,0
        fdb  3,5,15,0
        fdb  255,255,$FE01,0
        fdb  $1234,$10,$2340,$1
        fdb  $FFFF,$FFFF,1,$FFFE
        fdb  1000,1000,$4240,$F
        fdb  $8000,2,0,1
        fdb  12345,0,0,0
; div16 cases: the dividend, the divisor, the quotient, the remainder.
        fdb  100,7,14,2
        fdb  $FFFF,1,$FFFF,0
        fdb  $FFFF,$FFFF,1,0
        fdb  $FFFE,$FFFF,0,$FFFE
        fdb  $FFFF,$8001,1,$7FFE
        fdb  50000,300,166,200
        fdb  5,0,$FFFF,5
        fdb  0,9,0,0
