; Sieve of Eratosthenes over 0..255. The table at $0200 holds one byte per
; number, 1 while the number may still be prime. The run ends at $FFF9 with
; the number of primes below 256 (54) in A.
;
; The code starts at address 0 and stays below $F0. Zero page:
;   $F0/$F1  table pointer        $F2  current p        $F4  prime count
start   ldx #$ff
        txs
        lda #0
        sta $f0
        lda #2
        sta $f1
        lda #1
        ldy #0
fill    sta ($f0),y      ; every number a candidate
        iny
        bne fill
        lda #0
        sta $0200        ; 0 and 1 are not prime
        sta $0201
        lda #2
        sta $f2
next    ldx $f2
        lda $0200,x
        beq skip         ; crossed out already
        jsr cross
skip    inc $f2
        lda $f2
        cmp #16          ; p*p is above 255 from here on
        bcc next
        jsr count
        jmp $fff9

; Crosses out 2p, 3p, ... up to 255: the loop ends when m + p carries.
cross   lda $f2
        clc
        adc $f2
mark    tax
        lda #0
        sta $0200,x
        txa
        clc
        adc $f2
        bcc mark
        rts

; Counts the entries still 1, walking the pointer over the page; returns
; the count in A.
count   lda #0
        sta $f4
        sta $f0
        tax
cnt     lda ($f0,x)
        beq notp
        inc $f4
notp    inc $f0
        bne cnt
        lda $f4
        rts
