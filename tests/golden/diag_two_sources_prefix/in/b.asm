; b
	nop
	nop
	nop
	nop
	nop
	bar 2
	nop
