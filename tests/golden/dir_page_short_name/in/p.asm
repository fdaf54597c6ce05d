	nop
	page
	nop
