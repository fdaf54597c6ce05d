	rmb later
moved	nop
	jmp moved
later	equ 2
