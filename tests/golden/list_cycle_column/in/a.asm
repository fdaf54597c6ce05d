; cycles

top	lda #1
	brk
	inc $1234,x
	jmp (top)
next
        lda #1
