; prog.asm
	fcb 1
