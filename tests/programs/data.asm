; Data directives read back by the program itself: tables from fcb, fdb
; and fcc, runs from zmb and fill, constants from equ and set, and a
; conditional block. Each check compares a value worked out by hand; "ok"
; ends the run with the number of the failing check as the exit code.
; After the last check the run ends with $5A.
;
; Code and data start at address 0 and stay below $F0. The variables are
; reserved with rmb after the "org $F0" at the end, so the image has no gap.
entries equ 5               ; bytes in the table "bytes"
start   ldx #$ff
        txs
        lda #1
        sta check
; 1: 1 + 2 + 3 + $FF + $2C = $131, so A = $31
        lda #0
        ldx #entries-1
add     clc
        adc bytes,x
        dex
        bpl add
        cmp #$31
        jsr ok
; 2-4: words are stored low byte first
        lda words
        cmp #$34
        jsr ok
        lda words+1
        cmp #$12
        jsr ok
        lda words+3
        cmp #$FF
        jsr ok
; 5: the string has 5 characters before its zero
        ldx #0
len     lda text,x
        beq counted
        inx
        bne len
counted txa
        cmp #5
        jsr ok
; 6: three zeros from zmb
        lda zeros
        ora zeros+1
        ora zeros+2
        cmp #0
        jsr ok
; 7: the last of four $EA from fill
        lda fills+3
        cmp #$EA
        jsr ok
; 8: the conditional took its "else" branch
        lda #picked
        cmp #2
        jsr ok
; 9: the "set" variable has its last value
        lda #var
        cmp #3
        jsr ok
        lda #$5A
        jmp $FFF9

; ok -- after a cmp: Z set means the check held, go on with the next one.
ok      bne fail
        inc check
        rts
fail    lda check
        jmp $FFF9

bytes   fcb 1,2,3,-1,<300
words   fdb $1234,-2
text    fcc /hello/
        fcb 0
zeros   zmb 3
fills   fill $EA,4

        if entries-5
picked  equ 1
        else
picked  equ 2
        endif
var     set 1
var     set var+2

        org $F0
check   rmb 1               ; number of the current check
        end start
