; an operand that begins with a name: the mode read past the name
a	equ $10
ab	equ $1234
lab	equ $20
?q	equ 5
	org $1000
	asl a
	asl A
	asl a	; the accumulator
	asl ab
	asl ab,x
	rol a+1
	rol A,x
	lda a,x
	lda lab ,x
	lda lab,y
	ldx lab,y
	lda ab,x
	lda ab,X
	lda lab+lab
	lda lab*2,x
	jmp ab
	jsr lab
	lda fwd
	lda fwd,x
	ldy ?q
	lda ?q,x
	bne near
near	lda near,x
	lda (a,x)
	lda (lab),y
	fcb lab,a
fwd	equ $30
