	zzz0
	nop
	foo 1
	zzz2
	nop
	foo 3
	zzz4
	nop
	foo 5
	zzz6
	nop
	foo 7
	zzz8
	nop
	foo 9
