; Indexed operands whose value does not fit the zero page are read again for
; the absolute form; each reading of a name not yet defined writes a record.
	lda <late+$1000,x
	lda late,y
	ldx nowhere,y
	lda 1/0+$1000,x
	lda zp,x
	lda zp
late	equ $2000
zp	equ $34
	lda late,x
	lda zp,x
