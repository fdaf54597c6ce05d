; only comments
   

	; and an indented one
