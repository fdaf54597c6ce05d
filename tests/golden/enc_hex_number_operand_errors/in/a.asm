; "$" numbers whose form is refused or whose suffix is wrong
	org $1000
	stx $1234,y
	sty $1234,x
	lda $12,y,x
	lda $12),y
	ldx $12,x
	jsr $12,x
