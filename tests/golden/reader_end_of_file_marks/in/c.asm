	iny
	dey	foo
	foo
