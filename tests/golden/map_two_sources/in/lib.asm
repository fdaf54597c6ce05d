; lib.asm (CR LF line ends) -- goes on at the next address, yet a block of its own
init    ldx  #0
        rts
        org  $0900
        fcb  1
        end
        fcb  2              ; not assembled: "end" stopped this file
