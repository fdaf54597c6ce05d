; listing and option directives
	nam demo
	ttl title
	opt nol
	lda #1
	opt l
	opt c
	ldx #2
	opt noc
	opt contc
	opt s
	opt cre
	opt bin
	opt s19
	opt hex
	page
	pag
	spc 2
	name other
	end
	nop
