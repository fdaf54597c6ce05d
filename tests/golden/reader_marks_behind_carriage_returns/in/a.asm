	nop
ÿ	foo
