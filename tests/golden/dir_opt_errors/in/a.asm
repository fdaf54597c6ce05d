	opt Nol
	opt hex
	opt
	opt cr
	opt sym
	opt nolist
