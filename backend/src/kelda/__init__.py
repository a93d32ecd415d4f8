"""Development stand-in for the Kelda backend that talvo launches."""

__version__ = "0.2.6.dev0"
