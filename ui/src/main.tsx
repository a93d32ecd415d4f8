import "./mock/register";
import "./styles/index.css";
import { mountPage } from "./app/mount";

mountPage();
