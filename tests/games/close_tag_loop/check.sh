# The close saved the system data.
sh "$1/saved_at_close.sh"
