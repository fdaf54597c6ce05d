size	equ $20
count	set 1
	lda #size
count	set count+1
	ldx #count
here	equ *
lab:	nam title
count	set $1234
	fcb count
