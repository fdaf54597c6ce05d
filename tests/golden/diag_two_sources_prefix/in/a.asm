; a
	nop
	foo 1
	nop
	nop
