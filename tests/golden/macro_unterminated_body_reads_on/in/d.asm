! last
        rts
