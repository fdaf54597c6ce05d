; A chain of self-checks over the instructions and modes that the sieve does
; not use. Each check leaves a result in A and compares it with the value
; worked out by hand; "ok" ends the run with the number of the failing check
; as the exit code. After the last check the run ends with $5A.
;
; The code starts at address 0 and must stay below $F0. Zero page: $F0-$F7
; scratch, $F8 number of the current check. Data at $0300.
        ldx #$ff
        txs
        lda #1
        sta $f8
; 1-2: 16-bit add $12F0 + $0120 = $1410 through the carry
        clc
        lda #$f0
        adc #$20
        sta $f0
        lda #$12
        adc #$01
        cmp #$14
        jsr ok
        lda $f0
        cmp #$10
        jsr ok
; 3: 16-bit subtract $1400 - $0001 = $13FF, the borrow through the carry
        sec
        lda #$00
        sbc #$01
        sta $f1
        lda #$14
        sbc #$00
        eor $f1          ; $13 ^ $FF
        cmp #$ec
        jsr ok
; 4: cmp sets the carry when A >= operand; rol a shifts it in
        lda #$40
        cmp #$41         ; C clear
        rol a
        cmp #$41         ; C set: $40 << 1 = $80 >= $41
        rol a            ; $01
        ldx #$41
        cpx $f0          ; $41 >= $10: C set
        rol a            ; $03
        cmp #$03
        jsr ok
; 5: rol and ror through the carry, in zero page and absolute,X
        lda #$81
        sta $f2
        ldx #2
        sta $0300,x      ; $0302
        clc
        rol $f2          ; $02, C=1
        rol $f2          ; $05, C=0
        ror $f2          ; $02, C=1
        ror $0300,x      ; $0302: $81 -> $C0, C=1
        ror $f2          ; $81, C=0
        lda $f2
        eor $0302        ; $81 ^ $C0
        cmp #$41
        jsr ok
; 6: bit copies bits 7 and 6 of memory to N and V and sets Z from A & memory
        lda #$01
        bit $0302        ; $C0: N=1 V=1 Z=1
        php
        pla
        and #$c2
        cmp #$c2
        jsr ok
; 7: inc and dec in absolute,X and zero page,X
        ldx #3
        lda #$ff
        sta $0300,x
        sta $f0,x
        inc $0300,x      ; $00
        inc $0300,x      ; $01
        dec $f0,x        ; $FE
        inc $0300,x      ; $02
        dec $0300,x      ; $01
        lda $f3
        sec
        sbc $0303        ; $FE - $01
        cmp #$fd
        jsr ok
; 8: (zero page),Y and (zero page,X) through a pointer to $0302
        lda #$02
        sta $f6
        lda #$03
        sta $f7
        ldy #1
        lda ($f6),y      ; $0303 = $01
        ldx #2
        ora ($f4,x)      ; $0302 = $C0
        cmp #$c1
        jsr ok
; 9: zero page,Y and absolute,Y loads and stores
        ldy #2
        ldx $0301,y      ; $0303 = $01
        stx $ee,y        ; $F0
        lda $0300,y      ; $0302 = $C0
        lsr a            ; $60, C=0
        adc $f0          ; $60 + $01 + 0
        cmp #$61
        jsr ok
; 10: jmp through a pointer in zero page
        lda #there
        sta $f4
        lda #there/256
        sta $f5
        jmp ($f4)
        lda #$ee         ; reached only if the jump fell through
        jmp $fff9
there   lda #$5a
        cmp #$5a
        jsr ok
        lda $f8
        cmp #11          ; every check has run
        jsr ok
        lda #$5a
        jmp $fff9

; Z set (the comparison held): next check. Otherwise end the run with the
; number of the check.
ok      beq okr
        lda $f8
        jmp $fff9
okr     inc $f8
        rts
