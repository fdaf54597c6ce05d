; line 1
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	nop
	foo 1
	bar