	jmp $8040
	jmp $8141
	jmp $8242
	jmp $8343
	jmp $8444
	jmp $8545
	jmp $8646
	jmp $8747
	jmp $8848
	jmp $8949
	jmp $8A4A
	sec
	cld
