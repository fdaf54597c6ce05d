	inx
ÿ	foo
	foo
