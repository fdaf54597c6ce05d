; listing layout

; hello
    
start
	lda #1
	nop
	lda $1234
	sta $1234,x  ; note
loop:	LDA ($12),Y
	; indented comment
        lda #1
	jmp start
	bne loop
	rts