; demo.asm -- fill page 2 with an alternating pattern, copy it to page 3
; through a zero-page pointer, and leave the checksum of the copy in A.
;
;   talpo demo.asm -c s19 hex bin cre
;
; The program is assembled from address 0.

start   ldx #0
        lda #$55
fill    sta $0200,x         ; $55, $AA, $55, ...
        eor #$FF
        inx
        bne fill            ; backward branch: 256 times round

        lda #$00            ; pointer $F0/$F1 -> $0300
        sta $F0
        lda #$03
        sta $F1
        ldy #0
copy    lda $0200,y
        sta ($F0),y
        iny
        bne copy

        jsr checksum        ; forward reference: absolute in both passes
        sta $F2
        jmp done

; checksum -- A = sum of the 256 bytes at $0300, carry ignored
checksum
        lda #0
        tax
        clc
sum     adc $0300,x
        inx
        bne sum
        rts

done    brk
