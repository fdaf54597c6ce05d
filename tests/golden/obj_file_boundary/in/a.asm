	jsr $1000
	jsr $1101
	jsr $1202
	jsr $1303
	jsr $1404
	jsr $1505
	sei
