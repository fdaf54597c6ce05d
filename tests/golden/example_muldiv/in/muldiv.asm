; muldiv.asm -- unsigned 16-bit multiply and divide for the 6502.
;
; A library file: it has no "org" of its own and is assembled behind the
; program that uses it, as in
;
;   talpo main.asm muldiv.asm -s19
;
; Both routines work in the zero page at $E0 to $E7 and leave their result
; in the four bytes at $E4.

arg     equ  $E0        ; mul16: the multiplicand; div16: the divisor
arg2    equ  $E2        ; mul16: the multiplier (destroyed)
res     equ  $E4        ; 4 bytes: the result
prod    equ  res        ; mul16: the 32-bit product, low byte first
quot    equ  res        ; div16: the dividend in, the quotient out
rem     equ  res+2      ; div16: the remainder

; mul16 -- prod = arg * arg2: shift and add, 16 rounds. The product forms
; in the top half of prod and moves down one bit per round, so the low half
; needs no clearing.
mul16   lda  #0
        sta  prod+2
        sta  prod+3
        ldx  #16
mround  lsr  arg2+1
        ror  arg2
        bcc  mshift
        clc
        lda  prod+2
        adc  arg
        sta  prod+2
        lda  prod+3
        adc  arg+1
        sta  prod+3
mshift  ror  prod+3     ; the carry of the addition comes in at the top
        ror  prod+2
        ror  prod+1
        ror  prod
        dex
        bne  mround
        rts

; div16 -- quot = quot / arg, rem = the remainder: restoring division, one
; quotient bit per round. A divisor of 0 gives the quotient $FFFF and the
; dividend as the remainder.
div16   lda  #0
        sta  rem
        sta  rem+1
        ldx  #16
dround  asl  quot
        rol  quot+1
        rol  rem
        rol  rem+1
        php             ; the bit shifted out: the remainder has 17 bits
        sec
        lda  rem
        sbc  arg
        tay
        lda  rem+1
        sbc  arg+1
        bcs  dtake      ; no borrow: the divisor goes
        plp
        bcc  dnext      ; nor a 17th bit: it does not
        php
dtake   plp
        sta  rem+1
        sty  rem
        inc  quot       ; the quotient bit
dnext   dex
        bne  dround
        rts
