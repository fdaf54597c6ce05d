	fcb 'AB
	fcc /abc
	fcc /a ; b/
	equ 5
	set 5
	fill $EA ,4
	fill $EA
x	equ 1
x	equ 2
x	set 3
v	set 1
v	set 2
v	equ 3
